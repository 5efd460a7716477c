import { describe, expect, it } from 'vitest';
import { keySelection, type KeyState } from './keySelection';

const state = (over: Partial<KeyState> = {}): KeyState => ({
  count: 10,
  cursor: 4,
  anchor: 4,
  selected: [4],
  page: 3,
  ...over,
});
const press = (key: string, mods: { shift?: boolean; ctrl?: boolean } = {}) => ({
  key,
  shift: mods.shift ?? false,
  ctrl: mods.ctrl ?? false,
});

describe('keySelection', () => {
  it.each([
    ['ArrowDown', 5],
    ['ArrowUp', 3],
    ['PageDown', 7],
    ['PageUp', 1],
    ['Home', 0],
    ['End', 9],
  ])('%s moves the cursor to %i and selects that row alone', (key, to) => {
    expect(keySelection(state({ selected: [1, 4, 6] }), press(key))).toEqual({
      cursor: to,
      anchor: to,
      selected: [to],
    });
  });

  it('stops at either end, a page move too', () => {
    expect(keySelection(state({ cursor: 9 }), press('ArrowDown'))?.cursor).toBe(9);
    expect(keySelection(state({ cursor: 8 }), press('PageDown'))?.cursor).toBe(9);
    expect(keySelection(state({ cursor: 1 }), press('PageUp'))?.cursor).toBe(0);
    expect(keySelection(state({ cursor: 0 }), press('ArrowUp'))?.cursor).toBe(0);
  });

  it('starts on the first row when no row has the focus', () => {
    const none = state({ cursor: -1, anchor: -1, selected: [] });
    expect(keySelection(none, press('ArrowDown'))?.selected).toEqual([0]);
    expect(keySelection(none, press('ArrowUp'))?.selected).toEqual([0]);
    expect(keySelection(none, press('End'))?.selected).toEqual([9]);
  });

  it('extends from the anchor with Shift, and shrinks back past it', () => {
    let s = state({ cursor: 2, anchor: 2, selected: [2] });
    for (const key of ['ArrowDown', 'ArrowDown']) {
      const out = keySelection(s, press(key, { shift: true }))!;
      s = { ...s, cursor: out.cursor, anchor: out.anchor, selected: out.selected! };
    }
    expect(s.selected).toEqual([2, 3, 4]);
    expect(s.anchor).toBe(2);
    const up = keySelection({ ...s, cursor: 2 }, press('ArrowUp', { shift: true }));
    expect(up).toEqual({ cursor: 1, anchor: 2, selected: [1, 2] });
  });

  it('selects to either end with Shift+Home and Shift+End', () => {
    expect(keySelection(state(), press('End', { shift: true }))?.selected).toEqual([
      4, 5, 6, 7, 8, 9,
    ]);
    expect(keySelection(state(), press('Home', { shift: true }))?.selected).toEqual([
      0, 1, 2, 3, 4,
    ]);
  });

  it('takes the cursor as the anchor when there is none', () => {
    const out = keySelection(state({ anchor: -1 }), press('ArrowDown', { shift: true }));
    expect(out).toEqual({ cursor: 5, anchor: 4, selected: [4, 5] });
  });

  it('moves the cursor alone with Ctrl, then Ctrl+Space adds and removes its row', () => {
    const s = state({ selected: [4] });
    const moved = keySelection(s, press('ArrowDown', { ctrl: true }));
    expect(moved).toEqual({ cursor: 5, anchor: 4, selected: null });
    const added = keySelection({ ...s, cursor: 6 }, press(' ', { ctrl: true }));
    expect(added).toEqual({ cursor: 6, anchor: 6, selected: [4, 6] });
    const removed = keySelection({ ...s, cursor: 4 }, press(' ', { ctrl: true }));
    expect(removed?.selected).toEqual([]);
  });

  it('leaves other keys, an empty pane and Ctrl+Space without a cursor to others', () => {
    expect(keySelection(state(), press('Enter'))).toBeNull();
    expect(keySelection(state(), press(' '))).toBeNull();
    expect(keySelection(state({ count: 0 }), press('ArrowDown'))).toBeNull();
    expect(keySelection(state({ cursor: -1 }), press(' ', { ctrl: true }))).toBeNull();
  });
});
