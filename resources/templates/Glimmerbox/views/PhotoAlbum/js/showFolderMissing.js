/* The album's folder cannot be found or opened. */
QXAlbum.showFolderMissing();
