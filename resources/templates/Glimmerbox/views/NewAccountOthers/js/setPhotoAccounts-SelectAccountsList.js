/* The person chosen among the friends of the user's own accounts: as the
   address form, each own account's entry with its 'friends' as entries,
   and the number of own accounts (those whose friends could not be read
   are not among the entries). */
window.QXOthers.selectAccountsList(<%QXPhotoSiteName%>, <%QXPhotoSiteDisplayName%>, <%QXUIDDisplayName%>, <%QXUIDDescription%>, [<%QXAddAccountJSON%>], <%QXOwnAccountCount%>);
