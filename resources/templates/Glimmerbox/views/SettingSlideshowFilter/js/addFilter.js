/* One filter of the list; the unique and display names are string
   literals, the last and selected flags true or false. */
window.QXChoices.add(<%QXFilterUniqueName%>, <%QXFilterDisplayName%>, '<%QXFilterSelected%>', <%QXFilterLastItem%>, <%QXFilterSelectedItem%>);
