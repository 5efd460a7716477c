// The session record `uiSession` (layout key "session"): where the user left the page. Writers
// change it in place and schedule a save; the restore runs once when the first list arrives.
import type { Site } from '$lib/types';
import { baseName } from '$lib/files/tree';
import { loadLayout, saveLayout } from './layout';

export interface EditorFileRef {
  siteId: string;
  rel: string;
}

export interface UiSession {
  currentId: string;
  tab: string;
  files: EditorFileRef[];
  active: string;
  linked: boolean;
  trees: Record<string, unknown>;
  scroll: Record<string, number>;
  views: Record<string, unknown>;
  [field: string]: unknown;
}

export function sessionFrom(stored: unknown): UiSession {
  const s = stored && typeof stored === 'object' ? (stored as Record<string, unknown>) : {};
  return {
    currentId: '',
    tab: 'files',
    files: [],
    active: '',
    linked: true,
    trees: {},
    scroll: {},
    views: {},
    ...s,
  };
}

export const uiSession: UiSession = sessionFrom(loadLayout<unknown>('session', {}));

const SAVE_DELAY_MS = 300;
let pending: ReturnType<typeof setTimeout> | undefined;

export function scheduleSessionSave(): void {
  if (pending !== undefined) clearTimeout(pending);
  pending = setTimeout(saveSessionNow, SAVE_DELAY_MS);
}

export function saveSessionNow(): void {
  if (pending !== undefined) clearTimeout(pending);
  pending = undefined;
  saveLayout('session', uiSession);
}

export interface RestoredFile {
  key: string;
  siteId: string;
  rel: string;
  name: string;
}

export interface RestoredSession {
  currentId: string;
  files: RestoredFile[];
  active: string;
  tab: 'files' | 'editor' | 'git' | 'logins';
}

/** The key of an editor file: the site id, "::" and the relative path. */
export function editorKey(siteId: string, rel: string): string {
  return `${siteId}::${rel}`;
}

/** Where the page comes back to, from a stored session and the site list that arrived. */
export function restoreSession(session: UiSession, sites: Site[]): RestoredSession {
  const ids = new Set(sites.map((s) => s.id));
  const currentId = ids.has(session.currentId) ? session.currentId : (sites[0]?.id ?? '');
  const stored = Array.isArray(session.files) ? session.files : [];
  const files = stored
    .filter((f) => f && typeof f.rel === 'string' && ids.has(f.siteId))
    .map((f) => ({
      key: editorKey(f.siteId, f.rel),
      siteId: f.siteId,
      rel: f.rel,
      name: baseName(f.rel),
    }));
  const active = files.some((f) => f.key === session.active)
    ? session.active
    : (files[0]?.key ?? '');
  const known = ['files', 'editor', 'git', 'logins'] as const;
  let tab = known.find((k) => k === session.tab) ?? 'files';
  if (tab === 'editor' && files.length === 0) tab = 'files';
  return { currentId, files, active, tab };
}
