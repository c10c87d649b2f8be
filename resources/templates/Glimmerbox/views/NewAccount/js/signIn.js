/* The sign-in page: the site's display name as a string literal, and the
   state to show (opening, unavailable, folder or syncfolder). */
window.QXSignIn.show(<%QXSiteDisplayName%>, '<%QXSignInState%>');
