// What the keys of a file pane do to its cursor (the focused row) and its selection, over the
// pane's selectable rows by index: arrows, Home/End and Page Up/Down move the cursor and
// select its row; with Shift they select from the anchor to the cursor; with Ctrl they move
// the cursor alone, and Ctrl+Space adds or removes the cursor's row.

export interface KeyState {
  /** How many rows can be selected. */
  count: number;
  /** The focused row, -1 for none. */
  cursor: number;
  /** Where a Shift range starts, -1 for none (then it starts at the cursor). */
  anchor: number;
  /** The selected rows. */
  selected: number[];
  /** How many rows a Page Up or Page Down moves. */
  page: number;
}

export interface KeyPress {
  key: string;
  shift: boolean;
  ctrl: boolean;
}

export interface KeyOutcome {
  cursor: number;
  anchor: number;
  /** The new selection, or null where it stays as it is. */
  selected: number[] | null;
}

// Where a moving key takes the cursor; null for a key that does not move it.
function moveTarget(state: KeyState, key: string): number | null {
  const last = state.count - 1;
  const from = state.cursor;
  const by = (step: number) => (from < 0 ? 0 : Math.min(last, Math.max(0, from + step)));
  switch (key) {
    case 'ArrowDown':
      return by(1);
    case 'ArrowUp':
      return by(-1);
    case 'PageDown':
      return by(Math.max(1, state.page));
    case 'PageUp':
      return by(-Math.max(1, state.page));
    case 'Home':
      return 0;
    case 'End':
      return last;
    default:
      return null;
  }
}

const range = (a: number, b: number) =>
  Array.from({ length: Math.abs(b - a) + 1 }, (_, i) => Math.min(a, b) + i);

/** The outcome of `press`, or null for a key the selection leaves to others. */
export function keySelection(state: KeyState, press: KeyPress): KeyOutcome | null {
  if (state.count === 0) return null;
  if (press.key === ' ' && press.ctrl && !press.shift) {
    if (state.cursor < 0) return null;
    const has = state.selected.includes(state.cursor);
    const selected = has
      ? state.selected.filter((i) => i !== state.cursor)
      : [...state.selected, state.cursor];
    return { cursor: state.cursor, anchor: state.cursor, selected };
  }
  const target = moveTarget(state, press.key);
  if (target === null) return null;
  if (press.shift) {
    const anchor = state.anchor >= 0 ? state.anchor : state.cursor >= 0 ? state.cursor : target;
    return { cursor: target, anchor, selected: range(anchor, target) };
  }
  if (press.ctrl) return { cursor: target, anchor: state.anchor, selected: null };
  return { cursor: target, anchor: target, selected: [target] };
}
