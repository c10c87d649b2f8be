/* Every tile is in (edit mode): the clear-all-caches button and its dialog. */
window.QXHome && window.QXHome.accountsComplete({
    hasAccount: <%QXHasAccount%>,
    edit: {
        removeAllCache: <%QXRemoveAllCache%>,
        confirmRemoveAllCache: <%QXConfirmRemoveAllCache%>,
        cancel: <%QXCancel%>,
        remove: <%QXRemove%>,
        clear: <%QXClear%>,
        removeAllCacheLink: <%QXRemoveAllCacheLink%>
    }
});
