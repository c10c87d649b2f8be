/* Empty album tiles (none at all: the album or account is empty). */
QXAlbum.addEmptyAlbums(<%QXStartIndex%>, <%QXAlbumCount%>);
