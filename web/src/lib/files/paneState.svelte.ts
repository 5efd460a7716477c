// The state of one pane of the files view, shared by the view and the pane: its open folders,
// its selection with the keyboard's focused row and range anchor, and the two things the view asks of the pane: list its open folders again,
// and bring a row into sight. The view calls reload and reveal; the pane attaches its refresh
// and reads the reveal it is asked for.
import type { Item } from './tree';

/** A request to bring a row into sight (the empty rel: the top); each request is new. */
export interface RevealRequest {
  rel: string;
}

export class PaneState {
  expanded: Record<string, boolean> = $state({});
  #selected: Item[] = $state([]);
  /** The row the keyboard is on, or null: then the last selected row. */
  cursor: string | null = $state(null);
  /** Where a Shift range starts, or null: then at the cursor. */
  anchor: string | null = $state(null);
  #revealing: RevealRequest | null = $state.raw(null);
  #refresh: (() => void) | null = null;

  get selected(): Item[] {
    return this.#selected;
  }

  /** A new selection; the focused row and the anchor start over from it. */
  set selected(items: Item[]) {
    this.#selected = items;
    this.cursor = null;
    this.anchor = null;
  }

  /** Starts over with these open folders and this selection, and no reveal asked. */
  restore(expanded: Record<string, boolean>, selected: Item[]): void {
    this.expanded = expanded;
    this.selected = selected;
    this.#revealing = null;
  }

  /** Lists the open folders again; nothing while no pane shows this state. */
  reload(): void {
    this.#refresh?.();
  }

  /** Asks the pane to bring the row `rel` into sight, or its top for the empty rel. */
  reveal(rel: string): void {
    this.#revealing = { rel };
  }

  /** The last reveal asked for, none since the last restore; a pane that shows up takes it too. */
  get revealing(): RevealRequest | null {
    return this.#revealing;
  }

  /** Called by the pane that shows this state with its refresh; returns the detach. */
  attach(refresh: () => void): () => void {
    this.#refresh = refresh;
    return () => {
      if (this.#refresh === refresh) this.#refresh = null;
    };
  }
}
