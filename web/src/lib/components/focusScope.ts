// Keeping the keyboard inside one part of the page: its tab stops in order, Tab and Shift+Tab
// wrapped around them, the rest of the page made inert meanwhile, and the focus given back
// afterwards to where it was.

const CANDIDATES =
  'a[href], button, input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])';

function reachable(el: HTMLElement): boolean {
  if ((el as HTMLButtonElement).disabled) return false;
  if (el.closest('[inert]')) return false;
  return el.getClientRects().length > 0;
}

/** The elements inside `root` that Tab stops on, in document order (one radio per group). */
export function tabStops(root: HTMLElement): HTMLElement[] {
  const all = [...root.querySelectorAll<HTMLElement>(CANDIDATES)].filter(reachable);
  return all.filter((el) => {
    if (!(el instanceof HTMLInputElement) || el.type !== 'radio' || el.name === '') return true;
    const group = all.filter(
      (o): o is HTMLInputElement =>
        o instanceof HTMLInputElement && o.type === 'radio' && o.name === el.name,
    );
    const checked = group.find((o) => o.checked);
    return checked ? checked === el : group[0] === el;
  });
}

/**
 * The stop Tab (or Shift+Tab when `back`) moves to from the focused element, wrapping at
 * either end; null where the engine's own move stays inside `root`.
 */
export function wrappedStop(root: HTMLElement, back: boolean): HTMLElement | null {
  const stops = tabStops(root);
  if (stops.length === 0) return root;
  const at = stops.indexOf(document.activeElement as HTMLElement);
  if (at < 0) return back ? stops[stops.length - 1] : stops[0];
  if (back && at === 0) return stops[stops.length - 1];
  if (!back && at === stops.length - 1) return stops[0];
  return null;
}

/**
 * Makes everything of the page outside `keep` inert (no pointer, key or focus); answers the
 * undo, which frees only what this call made inert.
 */
export function inertOutside(keep: HTMLElement): () => void {
  const made: HTMLElement[] = [];
  for (let at: HTMLElement = keep; at.parentElement; at = at.parentElement) {
    for (const sibling of at.parentElement.children) {
      if (sibling === at || !(sibling instanceof HTMLElement) || sibling.inert) continue;
      if (sibling.tagName === 'SCRIPT' || sibling.tagName === 'STYLE') continue;
      sibling.inert = true;
      made.push(sibling);
    }
    if (at.parentElement === document.body) break;
  }
  return () => {
    for (const el of made) el.inert = false;
  };
}

/** The focus given back to `to` when it can still take it, else to `fallback`'s first stop. */
export function giveFocusBack(to: Element | null, fallback?: () => HTMLElement | null): void {
  if (to instanceof HTMLElement && to.isConnected && to !== document.body && reachable(to)) {
    to.focus();
    if (document.activeElement === to) return;
  }
  const other = fallback?.();
  if (other) other.focus();
}

/** The first tab stop of the shown view (a fallback for a focus that has nowhere to go back). */
export function firstStopOfView(): HTMLElement | null {
  const view = document.querySelector<HTMLElement>('.main .view');
  return view ? (tabStops(view)[0] ?? null) : null;
}
