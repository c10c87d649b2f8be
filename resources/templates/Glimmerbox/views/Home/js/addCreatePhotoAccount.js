/* No account yet: offer to add one. Filled by the home page. */
window.QXHome && window.QXHome.showCreatePrompt({
    text: <%QXAddNewAccount%>,
    link: <%QXAddNewAccountLink%>
});
