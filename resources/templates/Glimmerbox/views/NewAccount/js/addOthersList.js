/* The entry for other people's photos. */
window.QXNewAccount.showOthers();
