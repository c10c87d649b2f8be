/* A newer release exists. */
window.QXHome && window.QXHome.showUpdate(<%QXUpdateAvailable%>);
