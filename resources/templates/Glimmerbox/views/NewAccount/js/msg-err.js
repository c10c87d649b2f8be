/* The error page of a site that takes one account only: the message texts
   say "{site}" where the site's display name (a string literal) goes; it is
   put in now, and again whenever the texts arrive anew. */
(function (siteName) {
    'use strict';
    function fill() {
        var elements = document.querySelectorAll('#message-heading, #message-body, #message-note');
        for (var i = 0; i < elements.length; i++) {
            var text = elements[i].textContent;
            if (text.indexOf('{site}') >= 0) {
                elements[i].textContent = text.split('{site}').join(siteName);
            }
        }
        if (document.title.indexOf('{site}') >= 0) {
            document.title = document.title.split('{site}').join(siteName);
        }
    }
    fill();
    document.addEventListener('qxlocale', fill);
})(<%SiteName%>);
