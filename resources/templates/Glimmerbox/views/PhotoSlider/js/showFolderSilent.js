/* The album's folder has not answered for a while. */
window.showFolderSilent();
