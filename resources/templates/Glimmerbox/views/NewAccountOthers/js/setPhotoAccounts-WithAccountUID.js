/* A person already chosen: the site's names, the user's own accounts, and
   the person's user id and name, all as string literals. */
window.QXOthers.withAccountUid(<%QXPhotoSiteName%>, <%QXPhotoSiteDisplayName%>, [<%QXAddAccountJSON%>], <%QXOthersAccountUID%>, <%QXOthersAccountDisplayName%>);
