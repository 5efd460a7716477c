// The page's only way to the application: commands, events and the shell's own services
// (dialogs, confirmation, opening addresses, revealing files, the version, dropped files).
// Every failure rejects with the error text itself, a plain string.

/** The object the application injects into its main view before the page runs. */
export interface Bridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  service(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(receiver: (event: string, payload: unknown) => void): () => void;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  /** Pick a folder instead of a file. */
  directory?: boolean;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface ConfirmOptions {
  title?: string;
  kind?: 'warning' | 'info';
}

/** A position in the main view, in CSS pixels. */
export interface DropPosition {
  x: number;
  y: number;
}

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: DropPosition }
  | { type: 'over'; position: DropPosition }
  | { type: 'drop'; paths: string[]; position: DropPosition }
  | { type: 'leave' };

const NO_BRIDGE = 'Not running inside the application';

function bridge(): Bridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__stagekeeper;
}

/** A failure as its text: a text as it is, an Error by its message. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function call(kind: 'invoke' | 'service', name: string, args: Record<string, unknown>) {
  const b = bridge();
  if (!b) return Promise.reject(NO_BRIDGE);
  try {
    const pending = kind === 'invoke' ? b.invoke(name, args) : b.service(name, args);
    return pending.catch((error: unknown) => Promise.reject(errorText(error)));
  } catch (error) {
    return Promise.reject(errorText(error));
  }
}

/** Calls a command of the back end with its named arguments. */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}) {
  return call('invoke', command, args) as Promise<T>;
}

/** Calls `handler` with the payload of every event `name`; returns the function that stops. */
export function listen<T = unknown>(name: string, handler: (payload: T) => void): () => void {
  const b = bridge();
  if (!b) return () => {};
  let active = true;
  const stop = b.listen((event, payload) => {
    if (active && event === name) handler(payload as T);
  });
  return () => {
    if (!active) return;
    active = false;
    stop();
  };
}

/** The chosen path, or null when the dialog was cancelled. */
export function openDialog(options: OpenDialogOptions = {}) {
  return call('service', 'dialog:open', { ...options }) as Promise<string | null>;
}

export function saveDialog(options: SaveDialogOptions = {}) {
  return call('service', 'dialog:save', { ...options }) as Promise<string | null>;
}

/** The system's OK/Cancel box: true only when OK was chosen; a failure counts as Cancel. */
export async function confirm(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  try {
    const args = { message, title: options.title ?? null, kind: options.kind ?? 'info' };
    return (await call('service', 'dialog:confirm', args)) === true;
  } catch {
    return false;
  }
}

/** Opens a web or mail address with the system's default program. */
export function openUrl(url: string) {
  return call('service', 'opener:open-url', { url }) as Promise<void>;
}

/** Shows a local file or folder selected in the system's file manager. */
export function revealItem(path: string) {
  return call('service', 'opener:reveal', { path }) as Promise<void>;
}

/**
 * Puts a stored password on the system clipboard: the shell reads it in the back end (through
 * the master-password gate, whose refusal comes back as the error) and never hands it to the
 * page. `loginId` null names the site's FTP password.
 */
export function copyPassword(siteId: string, loginId: string | null) {
  return call('service', 'clipboard:copy-password', { siteId, loginId }) as Promise<void>;
}

export function appVersion() {
  return call('service', 'app:version', {}) as Promise<string>;
}

/** Files dragged from the system over the main view. */
export function onDragDrop(handler: (event: DragDropEvent) => void): () => void {
  return listen<Record<string, unknown>>('shell:drag', (payload) => {
    const position = payload.position as DropPosition;
    const paths = payload.paths as string[];
    switch (payload.type) {
      case 'enter':
      case 'drop':
        handler({ type: payload.type, paths, position });
        break;
      case 'over':
        handler({ type: 'over', position });
        break;
      case 'leave':
        handler({ type: 'leave' });
        break;
    }
  });
}
