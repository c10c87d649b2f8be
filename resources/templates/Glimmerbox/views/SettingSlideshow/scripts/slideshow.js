/* The slideshow settings page: the current filter and transition (a random
   choice shown as such), the interval choices with the current one marked,
   and the three switches. Each choice writes its preference and refreshes
   the page. */
(function () {
    'use strict';
    var INTERVALS = [3, 5, 10, 30, 60, 300];
    var INTERVAL_KEY = 'glimmerBox.qxPhotoSlideshow.interval';
    var values = null;

    function intervalLabel(seconds) {
        if (seconds >= 60 && seconds % 60 === 0) {
            return QXSettings.text('slideshow.minutes', '%1 min').replace('%1', String(seconds / 60));
        }
        return QXSettings.text('slideshow.seconds', '%1 s').replace('%1', String(seconds));
    }

    function showChoice(id, name) {
        var element = document.getElementById(id);
        element.textContent = name === '' ? QXSettings.text('slideshow.random', 'Random') : name;
        element.classList.toggle('qx-random', name === '');
    }

    function showIntervals(current) {
        var group = document.getElementById('slideshow-intervals');
        var offered = INTERVALS.slice();
        if (offered.indexOf(current) < 0) {
            offered.push(current);
            offered.sort(function (a, b) { return a - b; });
        }
        group.textContent = '';
        offered.forEach(function (seconds) {
            var button = document.createElement('button');
            button.type = 'button';
            button.className = 'qx-button qx-segment';
            button.textContent = intervalLabel(seconds);
            button.setAttribute('role', 'radio');
            button.setAttribute('aria-checked', seconds === current ? 'true' : 'false');
            button.setAttribute('data-seconds', String(seconds));
            button.setAttribute('data-action', 'WritePreferenceInteger');
            button.setAttribute('data-fields', INTERVAL_KEY + '|' + seconds);
            button.setAttribute('data-refresh', '');
            group.appendChild(button);
        });
    }

    function showSwitch(id, value) {
        var element = document.getElementById(id);
        var on = value === id + '-on';
        element.setAttribute('aria-checked', on ? 'true' : 'false');
        element.setAttribute('data-fields', element.getAttribute('data-key') + '|' + (on ? 'false' : 'true'));
    }

    function render() {
        if (!values) {
            return;
        }
        showChoice('slideshow-filter-value', values.filter);
        showChoice('slideshow-transition-value', values.transition);
        showIntervals(values.interval);
        showSwitch('slideshow-repeat', values.repeat);
        showSwitch('slideshow-showcaption', values.showCaption);
        showSwitch('slideshow-nosleep', values.noSleep);
    }

    function apply(given) {
        values = given;
        render();
    }

    /* The texts arrive after the values: show them in the user's language. */
    document.addEventListener('qxlocale', render);
    window.QXSlideshowSetting = { apply: apply };
})();
