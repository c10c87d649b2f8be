#!/usr/bin/python3
"""Computes the slideshow filters step by step with numpy and OpenCV's Python
binding, for the byte-for-byte comparison in QXPhotoSlideshowFilters_test.

Reads lines "<filter> <dpi> <input> <output>" on stdin. Pictures are raw
files: rows and columns as little-endian 32-bit integers, then rows x cols x 4
bytes, channel 0 red ... channel 3 alpha. OpenCV's blue-green-red conversions
run on the channels as they are stored.
"""

import math
import sys

import cv2
import numpy as np


def read_raw(path):
    data = np.fromfile(path, dtype=np.uint8)
    rows, cols = np.frombuffer(data[:8].tobytes(), dtype="<i4")
    return data[8:].reshape(rows, cols, 4).copy()


def write_raw(path, image):
    rows, cols = image.shape[:2]
    with open(path, "wb") as f:
        f.write(np.array([rows, cols], dtype="<i4").tobytes())
        f.write(np.ascontiguousarray(image, dtype=np.uint8).tobytes())


def f32(x):
    return np.float32(x)


def halves_away(x):
    return int(math.floor(float(x) + 0.5))


def gamma_table(gamma):
    return np.array([int(math.pow(i / 255.0, 1.0 / gamma) * 255.0) for i in range(256)], dtype=np.uint8)


def sigmoid_table(gain):
    return np.array([int(255.0 / (math.exp((i - 128) * gain / -255.0) + 1.0)) for i in range(256)],
                    dtype=np.uint8)


def hsv_planes(img):
    return cv2.split(cv2.cvtColor(cv2.cvtColor(img, cv2.COLOR_BGRA2BGR), cv2.COLOR_BGR2HSV))


def from_hsv(h, s, v):
    return cv2.cvtColor(cv2.merge([h, s, v]), cv2.COLOR_HSV2BGR)


def saturating_add(plane, n):
    return np.minimum(plane.astype(np.int32) + n, 255).astype(np.uint8)


def grayscale(img):
    c = img[..., :3].astype(np.float32)
    g = f32(0.586611) * c[..., 1] + f32(0.298912) * c[..., 2] + f32(0.114478) * c[..., 0]
    out = img.copy()
    out[..., :3] = np.trunc(g).astype(np.uint8)[..., None]
    return out


def sepia(img):
    c = img[..., :3].astype(np.float32)
    l = (f32(0.586611) * c[..., 1] + f32(0.298912) * c[..., 0] + f32(0.114478) * c[..., 2]).astype(np.float64)
    out = img.copy()
    for k, factor in enumerate((0.9, 0.7, 0.4)):
        out[..., k] = np.trunc(l * factor).astype(np.uint8)
    return out


def hdr(img):
    h, s, v = hsv_planes(img)
    s = sigmoid_table(8)[gamma_table(1.5)[s]]
    colour = cv2.cvtColor(from_hsv(h, saturating_add(s, 20), v), cv2.COLOR_BGR2BGRA)
    grey = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    kernel = np.full((5, 5), -1, dtype=np.int8)
    kernel[2, 2] = 24
    high = cv2.filter2D(grey, cv2.CV_8U, kernel, anchor=(1, 1), delta=128, borderType=cv2.BORDER_REFLECT_101)
    smooth = cv2.bilateralFilter(high, 0, 128, 3, borderType=cv2.BORDER_REFLECT_101)
    detail = cv2.cvtColor(smooth, cv2.COLOR_GRAY2BGRA)
    b = colour[..., :3].astype(np.int64)
    d = detail[..., :3].astype(np.int64)
    o = np.where(b < 128, (2 * b * d) // 255, 2 * (b + d - (b * d) // 255) - 255)
    colour[..., :3] = ((70 * o + 30 * b) // 100).astype(np.uint8)
    return colour


def high_contrast(img):
    h, s, v = hsv_planes(img)
    s = sigmoid_table(8)[gamma_table(float(f32(0.95)))[s]]
    colour = from_hsv(h, s, v)
    kernel = np.full((3, 3), f32(-0.11111111), dtype=np.float32)
    kernel[1, 1] = f32(1.8888888)
    sharp = cv2.filter2D(colour, cv2.CV_8U, kernel, anchor=(-1, -1), delta=0,
                         borderType=cv2.BORDER_REFLECT_101)
    blur = cv2.GaussianBlur(sharp, (0, 0), sigmaX=3, sigmaY=0, borderType=cv2.BORDER_REFLECT_101)
    return cv2.cvtColor(cv2.addWeighted(sharp, 1.5, blur, -0.5, 0), cv2.COLOR_BGR2BGRA)


def grid(rows, cols):
    return max(1, cols - cols % 4), max(1, rows - rows % 4)


def magazine(img, dpi):
    width, height = grid(*img.shape[:2])
    h, s, v = hsv_planes(img[:height, :width])
    s = saturating_add(gamma_table(1.5)[s], 40)
    v = gamma_table(float(f32(0.8)))[v]
    tone = cv2.cvtColor(from_hsv(h, s, v), cv2.COLOR_BGR2BGRA)
    dot = max(1, halves_away(f32(dpi) / f32(96)))
    rows = (np.arange(height) % (2 * dot)) < dot
    cols = (np.arange(width) % (2 * dot)) < dot
    mask = rows[:, None] & cols[None, :]
    tone[mask, :3] //= 25
    return tone


def manga(img):
    rows, cols = img.shape[:2]
    grey = cv2.cvtColor(img, cv2.COLOR_BGRA2GRAY)
    tone = cv2.cvtColor(np.where(grey < 70, 0, np.where(grey < 120, 100, 255)).astype(np.uint8),
                        cv2.COLOR_GRAY2BGRA)
    tone[..., 3] = np.where(np.all(tone[..., :3] == 100, axis=2), 0, 255)
    grey = cv2.cvtColor(img, cv2.COLOR_BGR2GRAY)
    blurred = cv2.GaussianBlur(grey, (3, 3), 0, 0, borderType=cv2.BORDER_REFLECT_101)
    edges = cv2.bitwise_not(cv2.Canny(blurred, 20, 120, apertureSize=3, L2gradient=False))
    edge = cv2.cvtColor(edges, cv2.COLOR_GRAY2BGRA)
    edge[..., 3] = np.where(np.all(edge[..., :3] == 255, axis=2), 0, 255)
    page = np.zeros((rows, cols, 4), dtype=np.uint8)
    page[..., :3] = 255
    for x in range(0, rows + cols, 4):
        cv2.line(page, (x, 0), (x - rows, rows), (0, 0, 0, 0), 1, cv2.LINE_8, 0)
    for layer in (tone, edge):
        covered = layer[..., 3] != 0
        page[covered, :3] = layer[covered, :3]
    return page


def color_halftone(img, dpi):
    rows, cols = img.shape[:2]
    width, height = grid(rows, cols)
    s = max(3, halves_away(f32(dpi) * f32(6) / f32(96)))
    half = s // 2
    screens = [np.zeros((height + s, width + s), dtype=np.uint8) for _ in range(3)]
    for y in range(0, height, s):
        for x in range(0, width, s):
            if x + s > width or y + s > height:
                continue
            for k in range(3):
                m = int(img[y:y + s, x:x + s, k].astype(np.int64).sum()) // (s * s)
                r = max(1, int(float(f32(m * s) / f32(255)) * 0.8))
                v = min(255, int(f32(m) * f32(1.5)))
                try:
                    cv2.circle(screens[k], (x + k * half, y + k * half), r, v, -1, cv2.LINE_AA)
                except cv2.error:
                    pass
    halftone = np.ascontiguousarray(cv2.merge(screens)[:rows, :cols])
    photo = cv2.cvtColor(img, cv2.COLOR_BGRA2BGR)
    return cv2.cvtColor(cv2.addWeighted(halftone, 0.4, photo, 0.6, 0), cv2.COLOR_BGR2BGRA)


FILTERS = {
    "Normal": lambda img, dpi: img.copy(),
    "Gray": lambda img, dpi: grayscale(img),
    "Sepia": lambda img, dpi: sepia(img),
    "HDR": lambda img, dpi: hdr(img),
    "HighContrast": lambda img, dpi: high_contrast(img),
    "Magazine": magazine,
    "Manga": lambda img, dpi: manga(img),
    "ColorHalftone": color_halftone,
}

for line in sys.stdin:
    name, dpi, source, target = line.split()
    write_raw(target, FILTERS[name](read_raw(source), float(dpi)))
