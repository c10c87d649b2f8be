/* Every tile is in. */
window.QXHome && window.QXHome.accountsComplete({
    hasAccount: <%QXHasAccount%>
});
