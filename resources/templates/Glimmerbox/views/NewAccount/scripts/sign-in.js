/* The sign-in page: the program tells it the site's name and which of its
   states to show; texts that name the site carry "{site}", filled in here
   again whenever the localised texts arrive. */
(function () {
    'use strict';
    var siteName = '';

    function fillSiteName() {
        var elements = document.querySelectorAll('[data-qx-site-text]');
        for (var i = 0; i < elements.length; i++) {
            var text = elements[i].textContent;
            if (text.indexOf('{site}') >= 0) {
                elements[i].textContent = text.split('{site}').join(siteName);
            }
        }
        var heading = document.getElementById('sign-in-title');
        if (heading) {
            document.title = heading.textContent;
        }
    }

    function focusFirst(panel) {
        var target = panel.querySelector('.qx-primary') || document.getElementById('sign-in-back-top');
        if (target && document.activeElement !== target) {
            target.focus({ preventScroll: true });
        }
    }

    /* Shows the panel of `state` (opening, unavailable, folder, syncfolder or
       failed) for the site of that display name; a failed sign-in says why
       (`reason`: unreachable, timeout, certificate or other). */
    function show(displayName, state, reason) {
        siteName = String(displayName);
        var reasons = document.querySelectorAll('[data-reason]');
        var known = false;
        for (var r = 0; r < reasons.length; r++) {
            reasons[r].hidden = reasons[r].getAttribute('data-reason') !== reason;
            known = known || !reasons[r].hidden;
        }
        if (!known) {
            var other = document.querySelector('[data-reason="other"]');
            if (other) {
                other.hidden = false;
            }
        }
        var panels = document.querySelectorAll('[data-state]');
        var shown = null;
        for (var i = 0; i < panels.length; i++) {
            panels[i].hidden = panels[i].getAttribute('data-state') !== state;
            if (!panels[i].hidden) {
                shown = panels[i];
            }
        }
        document.documentElement.setAttribute('data-sign-in', state);
        fillSiteName();
        if (shown) {
            focusFirst(shown);
        }
    }

    document.addEventListener('qxlocale', fillSiteName);
    /* "Try again" asks the program to start the sign-in afresh, and says at
       once that the sign-in page is on its way again. */
    document.addEventListener('click', function (event) {
        if (event.target.closest && event.target.closest('#sign-in-retry')) {
            event.preventDefault();
            document.dispatchEvent(new CustomEvent('programlink', { detail: 'http://vantile-event/TryAgain' }));
            show(siteName, 'opening', '');
        }
    });
    document.addEventListener('keydown', function (event) {
        if (event.key === 'Escape') {
            var back = document.getElementById('sign-in-back-top');
            if (back) {
                event.preventDefault();
                back.click();
            }
        }
    });
    window.QXSignIn = { show: show };
})();
