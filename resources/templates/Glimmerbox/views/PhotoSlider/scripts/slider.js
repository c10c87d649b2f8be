/* The photo slider. The program adds room for photos (addEmptyItems), then
   their pictures and texts (addItems), starts the slider at a photo
   (startSlider) and asks where it is (getCurrentIndex, hasPrevious,
   hasNext). The user steps with the buttons, the arrow keys or a swipe;
   every change of the photo shown is reported to the program. */
(function () {
    "use strict";

    var EVENT = "http://vantile-event/OnChangePhotoSliderIndex/?currentIndex=";
    var MAX_ITEMS = 10000000;
    var SWIPE_MIN = 50;

    var items = [];
    var current = -1;
    var started = false;
    var captionWanted = false;
    var front = null;
    var back = null;
    var swipe = null;

    function $(id) {
        return document.getElementById(id);
    }

    function isPicture(picture) {
        return picture && typeof picture.path === "string" && picture.path.indexOf("file:") === 0;
    }

    function report() {
        document.dispatchEvent(new CustomEvent("programlink", { detail: EVENT + current }));
    }

    function turnsSideways(transform) {
        return /90deg/.test(transform);
    }

    /* Pictures the browser could not read, by address. */
    var unreadable = Object.create(null);

    function usable(picture) {
        return isPicture(picture) && !unreadable[picture.path];
    }

    /* Puts photo `index` into the slide: its full picture when there, else
       its thumbnail, turned by its orientation. A full picture the browser
       cannot read gives way to the thumbnail. */
    function fill(slide, index) {
        var img = slide.querySelector("img");
        var item = index >= 0 && index < items.length ? items[index] : null;
        var picture = item && (usable(item.content) ? item.content : isPicture(item.thumb) ? item.thumb : null);
        slide.dataset.index = String(index);
        if (!picture) {
            img.removeAttribute("src");
            return;
        }
        img.onerror = function () {
            if (picture === item.content && img.getAttribute("src") === picture.path) {
                unreadable[picture.path] = true;
                fill(slide, index);
            }
        };
        if (img.getAttribute("src") !== picture.path) {
            img.setAttribute("src", picture.path);
        }
        var turn = typeof item.ori === "string" ? item.ori : "";
        var stage = $("stage");
        if (turnsSideways(turn)) {
            /* Lay the picture out in the turned box, so it fits once turned. */
            img.style.width = stage.clientHeight + "px";
            img.style.height = stage.clientWidth + "px";
        } else {
            img.style.width = "";
            img.style.height = "";
        }
        img.style.transform = "translate(-50%, -50%)" + (turn ? " " + turn : "");
        /* Never larger than the picture's own size: a small picture (the
           program's stand-in for one it cannot show among them) stays
           sharp in the middle. */
        var ownWidth = Number(picture.width);
        var ownHeight = Number(picture.height);
        img.style.maxWidth = ownWidth > 0 ? ownWidth + "px" : "";
        img.style.maxHeight = ownHeight > 0 ? ownHeight + "px" : "";
    }

    function place(slide, offset, animated) {
        slide.classList.toggle("instant", !animated);
        slide.style.transform = "translateX(" + offset * 100 + "%)";
    }

    function updateTexts() {
        var item = current >= 0 && current < items.length ? items[current] : null;
        var caption = $("caption");
        var text = item && typeof item.dsc === "string" ? item.dsc : "";
        caption.textContent = text;
        caption.hidden = !(captionWanted && started && text.length > 0);
        $("position").textContent = started && items.length > 0 ? current + 1 + " / " + items.length : "";
        $("previous").disabled = !(started && current > 0);
        $("next").disabled = !(started && current < items.length - 1);
    }

    function show(index, direction) {
        if (!started || index < 0 || index >= items.length || index === current) {
            return false;
        }
        if (direction === 0 || current < 0) {
            fill(front, index);
            place(front, 0, false);
            place(back, 1, false);
        } else {
            fill(back, index);
            place(back, direction, false);
            void back.offsetWidth; /* start the move from there */
            place(back, 0, true);
            place(front, -direction, true);
            var old = front;
            front = back;
            back = old;
        }
        current = index;
        updateTexts();
        report();
        return true;
    }

    function step(delta) {
        return show(current + delta, delta > 0 ? 1 : -1);
    }

    window.addEmptyItems = function (count) {
        var n = Math.min(Math.max(0, Math.floor(Number(count)) || 0), MAX_ITEMS - items.length);
        for (var i = 0; i < n; i++) {
            items.push(null);
        }
        if (n > 0) {
            folderListed();
        }
        updateTexts();
    };

    window.addItems = function (list) {
        if (!Array.isArray(list)) {
            return;
        }
        list.forEach(function (item) {
            var index = item && item.index;
            if (typeof index !== "number" || index < 0 || index >= MAX_ITEMS || Math.floor(index) !== index) {
                return;
            }
            while (items.length <= index) {
                items.push(null);
            }
            items[index] = item;
            if (started && index === current) {
                fill(front, index);
            }
        });
        updateTexts();
    };

    window.startSlider = function (index) {
        if (started) {
            return;
        }
        started = true;
        $("waiting").hidden = true;
        var start = Math.floor(Number(index)) || 0;
        start = Math.max(0, Math.min(start, items.length - 1));
        if (items.length === 0) {
            updateTexts();
            return;
        }
        show(start, 0);
        $("slider").focus();
    };

    window.getCurrentIndex = function () {
        return String(Math.max(current, 0));
    };
    window.hasPrevious = function () {
        return started && current > 0 ? "true" : "false";
    };
    window.hasNext = function () {
        return started && current >= 0 && current < items.length - 1 ? "true" : "false";
    };
    window.previous = function () {
        step(-1);
        return "";
    };
    window.next = function () {
        step(1);
        return "";
    };

    window.addPaddingForCaption = function (height) {
        if (typeof height === "string" && /^[0-9]{1,4}px$/.test(height)) {
            document.documentElement.style.setProperty("--caption-padding", height);
            /* Room asked for means the bars stand over the page (full
               screen): the counter at the top gives way to the top bar. */
            document.body.classList.toggle("under-bars", !/^0+px$/.test(height));
        }
    };
    /* The album's folder has not answered for a while (a share that
       stopped answering): beside the waiting sign, a note says so in place
       of what the page waits for, until the folder answers or the slider
       starts. */
    window.showFolderSilent = function () {
        if (started || document.body.classList.contains("folder-missing")) {
            return;
        }
        $("loading").hidden = true;
        $("silent").hidden = false;
    };
    /* The folder has answered after all: the page waits for its photos. */
    window.showFolderAnswered = function () {
        $("silent").hidden = true;
        $("loading").hidden = false;
    };
    /* The folder cannot be found or opened: its note in place of the
       photos and of the waiting sign, until the folder lists photos after
       all (a share that failed the look and answered right after); the
       program then lists it anew, so photos that come are the folder's
       own, and the page waits for them again. */
    window.showFolderMissing = function () {
        window.showFolderAnswered();
        document.body.classList.add("folder-missing");
        $("notice").hidden = false;
    };
    function folderListed() {
        document.body.classList.remove("folder-missing");
        $("notice").hidden = true;
    }

    window.showCaption = function (show) {
        captionWanted = show === true;
        updateTexts();
    };

    function onKey(event) {
        if (event.altKey || event.ctrlKey || event.metaKey) {
            return;
        }
        var moved = false;
        switch (event.key) {
        case "ArrowLeft":
        case "PageUp":
            moved = step(-1);
            break;
        case "ArrowRight":
        case "PageDown":
        case " ":
            moved = step(1);
            break;
        case "Home":
            moved = show(0, -1);
            break;
        case "End":
            moved = show(items.length - 1, 1);
            break;
        default:
            return;
        }
        if (moved || event.key === " ") {
            event.preventDefault();
        }
    }

    function onPointerDown(event) {
        if (!event.isPrimary || event.button > 0 || event.target.closest("button")) {
            return;
        }
        swipe = { x: event.clientX, y: event.clientY };
    }

    function onPointerUp(event) {
        if (!swipe || !event.isPrimary) {
            return;
        }
        var dx = event.clientX - swipe.x;
        var dy = event.clientY - swipe.y;
        swipe = null;
        if (Math.abs(dx) >= SWIPE_MIN && Math.abs(dx) > Math.abs(dy)) {
            step(dx < 0 ? 1 : -1);
        }
    }

    function relayout() {
        if (started && current >= 0) {
            fill(front, current);
        }
    }

    document.addEventListener("DOMContentLoaded", function () {
        front = $("slideA");
        back = $("slideB");
        place(front, 0, false);
        place(back, 1, false);
        $("previous").addEventListener("click", function () {
            step(-1);
        });
        $("next").addEventListener("click", function () {
            step(1);
        });
        document.addEventListener("keydown", onKey);
        var slider = $("slider");
        slider.addEventListener("pointerdown", onPointerDown);
        slider.addEventListener("pointerup", onPointerUp);
        slider.addEventListener("pointercancel", function () {
            swipe = null;
        });
        window.addEventListener("resize", relayout);
        updateTexts();
    });
})();
