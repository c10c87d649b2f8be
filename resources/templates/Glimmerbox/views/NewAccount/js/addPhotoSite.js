/* One photo site: its unique and display names as string literals and its
   category's group id. */
window.QXNewAccount.addSite(<%QXSiteName%>, <%QXSiteDisplayName%>, '<%QXSiteCategoryID%>');
