/* The program's version text, as a string literal. */
(function (version) {
    'use strict';
    var element = document.getElementById('version');
    if (element && version) {
        element.textContent = version;
    }
})(<%QXVersionString%>);
