/* Keeps the page's first line clear of the navigation bar, which slides
   over the page in full screen. The program fills in the margin as a CSS
   length ("42px", "0px"); the shared style sheet puts it above the body. */
(function (margin) {
    'use strict';
    document.documentElement.style.setProperty('--qx-top-margin', margin);
})('<%QXBrowserMargin%>');
