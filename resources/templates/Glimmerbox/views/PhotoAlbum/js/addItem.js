/* A photo tile gets its first picture and its link; runs inside a batch of tiles. */
QXAlbum.setItemPicture(<%QXItemIndex%>, <%QXItemThumbnail%>, <%QXStyle%>, <%QXItemAction%>);
