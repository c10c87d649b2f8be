/* The album's folder has answered after all: its photos are being read. */
QXAlbum.showFolderAnswered();
