/* The album's folder cannot be found or opened: a note in place of the photos. */
window.showFolderMissing();
