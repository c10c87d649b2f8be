/* Makes room for the photos the album loader has just added. */
addEmptyItems(<%QXItemCount%>);
