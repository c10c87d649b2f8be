/* The sign-in page: the site's display name as a string literal, the state
   to show (opening, unavailable, folder, syncfolder or failed) and, for a
   failed sign-in, why (unreachable, timeout, certificate or other). */
window.QXSignIn.show(<%QXSiteDisplayName%>, '<%QXSignInState%>', '<%QXSignInReason%>');
