/* A site whose people can be followed: names and the text that explains a
   disabled entry as string literals, and whether it is disabled. */
window.QXNewAccount.addSubscription(<%QXSiteUniqueName%>, <%QXSiteDisplayName%>, <%QXSiteInfo%>, <%QXSiteDisable%>);
