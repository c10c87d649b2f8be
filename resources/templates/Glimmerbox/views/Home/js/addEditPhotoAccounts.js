/* One account's tile in edit mode, with the texts and links of its two
   dialogs. Names arrive as HTML text (escaped). */
window.QXHome && window.QXHome.addAccount({
    index: <%QXAccountIndex%>,
    uniqueName: <%QXAccountUniqueName%>,
    displayNameHtml: <%QXAccountDisplayName%>,
    siteUniqueName: <%QXSiteUniqueName%>,
    siteDisplayNameHtml: <%QXSiteDisplayName%>,
    picture: <%QXSiteThumbnailPath%>,
    edit: {
        removeCache: <%QXRemoveCache%>,
        removeAccount: <%QXRemoveAccount%>,
        confirmRemoveCache: <%QXConfirmRemoveCache%>,
        confirmRemoveAccount: <%QXConfirmRemoveAccount%>,
        confirmRemoveAccountText: <%QXConfirmDscRemoveAccount%>,
        cancel: <%QXCancel%>,
        remove: <%QXRemove%>,
        clear: <%QXClear%>,
        dialog: <%QXDelAccountDialogID%>,
        othersHtml: <%QXOthersAccountsList%>,
        removeCacheLink: <%QXRemoveCacheLink%>,
        removeAccountLink: <%QXRemoveAccountLink%>
    }
});
