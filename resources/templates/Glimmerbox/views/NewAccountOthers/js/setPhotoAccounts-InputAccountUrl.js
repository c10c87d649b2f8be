/* The person named by a profile address or a user id: the site's unique
   and display names, the label and help of the person field as string
   literals, and the user's own accounts of the site as entries
   { 'uid' : id , 'dsp' : name }. */
window.QXOthers.inputAccountUrl(<%QXPhotoSiteName%>, <%QXPhotoSiteDisplayName%>, <%QXUIDDisplayName%>, <%QXUIDDescription%>, [<%QXAddAccountJSON%>]);
