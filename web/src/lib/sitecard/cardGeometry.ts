// Where the floating settings card sits and how big it is: centring, moving and resizing by
// its eight handles, all in CSS pixels of the window. Pure functions; the card component
// keeps the values.
import { clamp } from '$lib/state/layout';

export interface CardSize {
  w: number;
  /** null: as tall as the content. */
  h: number | null;
}

export interface Point {
  x: number;
  y: number;
}

export interface WindowSize {
  width: number;
  height: number;
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const DEFAULT_CARD_SIZE: CardSize = { w: 860, h: null };
export const HANDLES = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'] as const;
export type Handle = (typeof HANDLES)[number];

const MIN_W = 520;
const MIN_H = 260;

/** The top left corner that centres a card of the measured size, at least 10 from the edges. */
export function centredPosition(win: WindowSize, card: { width: number; height: number }): Point {
  return {
    x: Math.max(10, Math.round((win.width - card.width) / 2)),
    y: Math.max(10, Math.round((win.height - card.height) / 2)),
  };
}

// The stored width, but 10 pixels inside the window on either side.
const shownWidth = (size: CardSize, win: WindowSize) => Math.min(size.w, win.width - 20);

/** The card's inline style before it is placed: hidden at the corner while it is measured. */
export function measuringStyle(size: CardSize, win: WindowSize): string {
  return `visibility: hidden; left: 0; top: 0; width: ${shownWidth(size, win)}px; max-height: ${win.height - 20}px;`;
}

/** The card's inline style while placed. */
export function placedStyle(pos: Point, size: CardSize, win: WindowSize): string {
  const width = shownWidth(size, win);
  const height = size.h === null ? 'auto' : `${size.h}px`;
  const maxHeight = win.height - pos.y - 10;
  return `width: ${width}px; height: ${height}; max-height: ${maxHeight}px; left: ${pos.x}px; top: ${pos.y}px;`;
}

/** A move by (dx, dy) from `start`: 80 pixels stay inside on either side, the head below the top. */
export function movedPosition(
  start: Point,
  dx: number,
  dy: number,
  cardWidth: number,
  win: WindowSize,
): Point {
  return {
    x: clamp(start.x + dx, 80 - cardWidth, win.width - 80),
    y: clamp(start.y + dy, 0, win.height - 40),
  };
}

/**
 * A resize by handle `handle` from the card's rectangle at the press. Plain "e" and "w" keep the
 * stored height (an automatic height stays automatic); every other handle fixes it.
 */
export function resized(
  handle: Handle,
  start: Rect,
  dx: number,
  dy: number,
  win: WindowSize,
  storedHeight: number | null,
): { position: Point; size: CardSize } {
  const right = start.left + start.width;
  const bottom = start.top + start.height;
  let { left, top, width, height } = start;
  if (handle.includes('e')) width = clamp(start.width + dx, MIN_W, win.width - start.left - 10);
  if (handle.includes('w')) {
    width = clamp(start.width - dx, MIN_W, right - 10);
    left = right - width;
  }
  if (handle.includes('s')) height = clamp(start.height + dy, MIN_H, win.height - start.top - 10);
  if (handle.includes('n')) {
    height = clamp(start.height - dy, MIN_H, bottom);
    top = bottom - height;
  }
  const keepsHeight = handle === 'e' || handle === 'w';
  return {
    position: { x: left, y: top },
    size: { w: width, h: keepsHeight ? storedHeight : height },
  };
}
