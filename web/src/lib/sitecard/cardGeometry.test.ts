import { describe, expect, it } from 'vitest';
import {
  centredPosition,
  measuringStyle,
  movedPosition,
  placedStyle,
  resized,
} from './cardGeometry';

const win = { width: 1200, height: 800 };
const start = { left: 100, top: 100, width: 860, height: 500 };

describe('placing and moving the card', () => {
  it('centres the measured card but keeps 10 pixels from the edges', () => {
    expect(centredPosition(win, { width: 861, height: 500 })).toEqual({ x: 170, y: 150 });
    expect(centredPosition({ width: 600, height: 400 }, { width: 860, height: 700 })).toEqual({
      x: 10,
      y: 10,
    });
  });

  it('limits the width to the window and the height to what is left below the top', () => {
    expect(placedStyle({ x: 10, y: 50 }, { w: 1500, h: null }, win)).toBe(
      'width: 1180px; height: auto; max-height: 740px; left: 10px; top: 50px;',
    );
  });

  it('measures the unplaced card hidden at the corner, as wide as it will be placed', () => {
    expect(measuringStyle({ w: 1500, h: 600 }, win)).toBe(
      'visibility: hidden; left: 0; top: 0; width: 1180px; max-height: 780px;',
    );
    expect(measuringStyle({ w: 860, h: null }, win)).toContain('width: 860px;');
  });

  it('keeps 80 pixels inside on either side and the head below the top edge', () => {
    expect(movedPosition({ x: 100, y: 100 }, -5000, -5000, 860, win)).toEqual({ x: -780, y: 0 });
    expect(movedPosition({ x: 100, y: 100 }, 5000, 5000, 860, win)).toEqual({ x: 1120, y: 760 });
    expect(movedPosition({ x: 100, y: 100 }, 20, 30, 860, win)).toEqual({ x: 120, y: 130 });
  });
});

describe('resizing the card', () => {
  it('keeps an automatic height on the east and west handles', () => {
    expect(resized('e', start, 100, 40, win, null).size).toEqual({ w: 960, h: null });
    expect(resized('w', start, 40, 40, win, 420).size).toEqual({ w: 820, h: 420 });
  });

  it('fixes the height on a corner', () => {
    expect(resized('se', start, 10, 20, win, null)).toEqual({
      position: { x: 100, y: 100 },
      size: { w: 870, h: 520 },
    });
  });

  it('moves the left and top edges with the west and north handles, within the minimums', () => {
    expect(resized('nw', start, 500, 400, win, null)).toEqual({
      position: { x: 440, y: 340 },
      size: { w: 520, h: 260 },
    });
    expect(resized('n', start, 0, -300, win, null)).toEqual({
      position: { x: 100, y: 0 },
      size: { w: 860, h: 600 },
    });
  });

  it('stops the east and south edges 10 pixels before the window edge', () => {
    expect(resized('se', start, 900, 900, win, null).size).toEqual({ w: 1090, h: 690 });
  });
});
