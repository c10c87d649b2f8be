/* An album tile gets its picture, link and title. */
QXAlbum.setAlbum(<%QXAlbumIndex%>, <%QXAlbumThumbnail%>, <%QXStyle%>, <%QXAlbumAction%>, <%QXAlbumTitle%>);
