// Persisted layout values: one local-storage entry "layout:<name>" each, holding JSON.
// A missing entry, unreadable storage or text that is not JSON gives the default.

const PREFIX = 'layout:';

function storage(): Storage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export function loadLayout<T>(name: string, fallback: T): T {
  try {
    const text = storage()?.getItem(PREFIX + name);
    return text == null ? fallback : (JSON.parse(text) as T);
  } catch {
    return fallback;
  }
}

export function saveLayout(name: string, value: unknown): void {
  try {
    storage()?.setItem(PREFIX + name, JSON.stringify(value));
  } catch {
    // A full or missing storage loses the value; the page goes on with what it shows.
  }
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/**
 * A splitter drag: `move` gets the horizontal distance from the start on every pointer move;
 * `end` runs once when the pointer is released. The body has the class "dragging" meanwhile.
 */
export function dragPointer(
  down: PointerEvent,
  move: (dx: number, event: PointerEvent) => void,
  end: () => void,
): void {
  down.preventDefault();
  const startX = down.clientX;
  document.body.classList.add('dragging');
  const onMove = (e: PointerEvent) => move(e.clientX - startX, e);
  const onUp = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    window.removeEventListener('pointercancel', onUp);
    document.body.classList.remove('dragging');
    end();
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
  window.addEventListener('pointercancel', onUp);
}
