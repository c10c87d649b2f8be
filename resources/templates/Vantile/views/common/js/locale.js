/* Puts a page's localised texts into the page. The program runs this
   snippet after every completed document of a page that has a locale file,
   with the file's text handed in below as one script string literal.
   The snippet runs as one line: block comments only.

   The locale file (resources/templates/README.md):
     { "title": "Settings", "texts": { "setting.theme": "Theme" } }
   Markup: an element with data-qx-text="key" gets the text of the key as
   its content; data-qx-text-title, data-qx-text-alt,
   data-qx-text-placeholder and data-qx-text-aria-label set that attribute.
   Page scripts find the texts in window.QXLocale.text(key, fallback) and
   hear the "qxlocale" event of the document once they are in place. */
(function (source) {
    'use strict';
    var locale;
    try {
        locale = JSON.parse(source);
    } catch (e) {
        return;
    }
    if (!locale || typeof locale !== 'object') {
        return;
    }
    var texts = locale.texts && typeof locale.texts === 'object' ? locale.texts : {};
    function text(key, fallback) {
        var known = Object.prototype.hasOwnProperty.call(texts, key) && typeof texts[key] === 'string';
        return known ? texts[key] : fallback;
    }
    window.QXLocale = { texts: texts, text: text };

    if (typeof locale.title === 'string') {
        document.title = locale.title;
    }
    var elements = document.querySelectorAll('[data-qx-text]');
    var i;
    var value;
    for (i = 0; i < elements.length; i++) {
        value = text(elements[i].getAttribute('data-qx-text'));
        if (typeof value === 'string') {
            elements[i].textContent = value;
        }
    }
    var attributes = ['title', 'alt', 'placeholder', 'aria-label'];
    for (var a = 0; a < attributes.length; a++) {
        var marker = 'data-qx-text-' + attributes[a];
        elements = document.querySelectorAll('[' + marker + ']');
        for (i = 0; i < elements.length; i++) {
            value = text(elements[i].getAttribute(marker));
            if (typeof value === 'string') {
                elements[i].setAttribute(attributes[a], value);
            }
        }
    }
    document.dispatchEvent(new CustomEvent('qxlocale', { detail: window.QXLocale }));
})(<%QXLocaleJSON%>);
