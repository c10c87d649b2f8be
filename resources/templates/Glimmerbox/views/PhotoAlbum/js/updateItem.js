/* A photo tile gets its thumbnail; runs inside a batch of updates. */
QXAlbum.updateItemPicture(<%QXAlbumIndex%>, <%QXAlbumThumbnail%>, <%QXStyle%>);
