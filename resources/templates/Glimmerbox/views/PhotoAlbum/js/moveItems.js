/* Photo tiles that go to other date groups (their dates taken came after
   they were placed); runs inside a batch of tiles. */
QXAlbum.moveItems([<%QXMovedItemsJSON%>]);
