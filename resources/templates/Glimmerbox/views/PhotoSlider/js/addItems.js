/* Hands the page pictures and texts of photos, placed by their index. */
addItems([<%QXItemsJSON%>]);
