/* The person cannot be followed yet: the user has no own account of the
   site. The title, the explanation and the go-back text, localised. */
window.QXOthers.confirm(<%QXConfirmTitle%>, <%QXConfirmDescription%>, <%QXConfirmGoBack%>);
