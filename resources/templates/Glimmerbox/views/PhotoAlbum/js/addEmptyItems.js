/* Empty photo tiles of one batch, in their date groups; the flags: date
   grouping on, groups in ascending order, more results to load. */
QXAlbum.addEmptyItems([<%QXAddEmptyItemsJSON%>], <%QXAlbumIsEnableAutoFilter%>, <%QXAlbumSortIsOrderAscending%>, <%QXHasNext%>);
