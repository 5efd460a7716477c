// State of the files view that outlives one site: the internal clipboard (it pastes only into
// the site it came from) and the per-site memory of open folders and selections in uiSession.
import { scheduleSessionSave, uiSession } from '$lib/state/session';
import type { Side } from '$lib/types';
import type { Item } from './tree';

export interface Clipboard {
  siteId: string;
  side: Side;
  items: Item[];
}

export const filesClipboard = $state({ value: null as Clipboard | null });

export interface TreeMemory {
  local: string[];
  remote: string[];
  selLocal: Item[];
  selRemote: Item[];
}

function items(value: unknown): Item[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((v) => v && typeof v.rel === 'string')
    .map((v) => ({ rel: v.rel as string, isDir: v.isDir === true }));
}

function rels(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

export function loadTrees(siteId: string): TreeMemory {
  const stored = (uiSession.trees?.[siteId] ?? {}) as Record<string, unknown>;
  return {
    local: rels(stored.local),
    remote: rels(stored.remote),
    selLocal: items(stored.selLocal),
    selRemote: items(stored.selRemote),
  };
}

export function saveTrees(siteId: string, memory: TreeMemory, linked: boolean): void {
  uiSession.trees ??= {};
  uiSession.trees[siteId] = memory;
  uiSession.linked = linked;
  scheduleSessionSave();
}
