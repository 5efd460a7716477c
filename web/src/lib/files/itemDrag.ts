// Following a press on rows of a files pane until the pointer lets go: the drag starts once the
// pointer has moved 6 pixels, Escape or a cancelled pointer end it without a drop, and the
// click that ends a drag is not a click on a row. The body's classes "item-dragging" and
// "no-drop" show the state to the styles.
export interface DragHooks {
  /** The pointer has moved far enough: the drag begins. */
  start(): void;
  /** The pointer is at (x, y) during the drag; answers whether a drop there is allowed. */
  move(x: number, y: number): boolean;
  /** The drag is over: dropped (`drop`) or given up. */
  end(drop: boolean): void;
}

const START_DISTANCE = 6;

export function followDrag(down: PointerEvent, hooks: DragHooks): void {
  const x0 = down.clientX;
  const y0 = down.clientY;
  let started = false;
  const onMove = (e: PointerEvent) => {
    if (!started) {
      if (Math.hypot(e.clientX - x0, e.clientY - y0) < START_DISTANCE) return;
      started = true;
      hooks.start();
      document.body.classList.add('item-dragging');
    }
    const allowed = hooks.move(e.clientX, e.clientY);
    document.body.classList.toggle('no-drop', !allowed);
  };
  const finish = (drop: boolean) => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    window.removeEventListener('pointercancel', onCancel);
    window.removeEventListener('keydown', onEscape, true);
    document.body.classList.remove('item-dragging', 'no-drop');
    if (!started) return;
    window.addEventListener('click', (e) => e.stopPropagation(), { capture: true, once: true });
    hooks.end(drop);
  };
  const onUp = () => finish(true);
  const onCancel = () => finish(false);
  const onEscape = (e: KeyboardEvent) => {
    if (!started || e.key !== 'Escape') return;
    e.preventDefault();
    e.stopImmediatePropagation();
    finish(false);
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
  window.addEventListener('pointercancel', onCancel);
  window.addEventListener('keydown', onEscape, true);
}
