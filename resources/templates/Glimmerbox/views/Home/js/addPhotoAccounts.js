/* One account's tile. Names arrive as HTML text (escaped), links and the
   picture's address ready made by the program. */
window.QXHome && window.QXHome.addAccount({
    index: <%QXAccountIndex%>,
    uniqueName: <%QXAccountUniqueName%>,
    displayNameHtml: <%QXAccountDisplayName%>,
    siteUniqueName: <%QXSiteUniqueName%>,
    siteDisplayNameHtml: <%QXSiteDisplayName%>,
    picture: <%QXSiteThumbnailPath%>,
    link: <%QXAlbumLink%>
});
