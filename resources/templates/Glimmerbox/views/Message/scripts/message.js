/* The message page: the way back is where the keyboard starts, and Escape
   takes it too. */
(function () {
    'use strict';
    var back = document.getElementById('message-back');
    function focusBack() {
        if (back && document.activeElement !== back) {
            back.focus({ preventScroll: true });
        }
    }
    document.addEventListener('keydown', function (event) {
        if (event.key === 'Escape' && back) {
            event.preventDefault();
            back.click();
        }
    });
    document.addEventListener('qxlocale', focusBack);
    window.addEventListener('load', focusBack);
})();
