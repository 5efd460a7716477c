// The keyboard's context menu: the Menu key and Shift+F10. The page opens its own menu for
// them at the focused item; the engine may still send a contextmenu event for the same key
// press, which must not open a second menu elsewhere.

let lastMenuKey = -Infinity;

/** True (and the key taken) when `e` asks for the context menu. */
export function takeMenuKey(e: KeyboardEvent): boolean {
  const asks =
    e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey && !e.ctrlKey && !e.altKey);
  if (!asks) return false;
  e.preventDefault();
  lastMenuKey = performance.now();
  return true;
}

/** True for a contextmenu event that only repeats a menu key press just taken. */
export function echoOfMenuKey(e: MouseEvent): boolean {
  if (performance.now() - lastMenuKey > 500) return false;
  e.preventDefault();
  return true;
}

/** Where a menu for `el` opens: just below its start, inside the window. */
export function menuPointFor(el: Element): { x: number; y: number } {
  const r = el.getBoundingClientRect();
  return { x: Math.round(r.left + Math.min(24, r.width / 2)), y: Math.round(r.bottom) };
}
