// The site form's rules, free of page state: the copy a form starts from, the record that save
// and test send, the group suggestions and the label of a site's source.
import type { Site } from '$lib/types';

/** The names the back end always leaves out, shown below the exclusion field. */
export const ALWAYS_EXCLUDED = '.git, node_modules, _notes, .DS_Store, Thumbs.db, desktop.ini';

export interface FormStart {
  edited: Site;
  excludeText: string;
}

/** A deep copy of the saved site to edit; no connection count means the default of 4. */
export function startForm(site: Site): FormStart {
  const edited = plainCopy(site);
  if (!edited.connections) edited.connections = 4;
  return { edited, excludeText: (site.exclude ?? []).join(', ') };
}

// A site is plain JSON; the round trip also copies out of reactive proxies.
function plainCopy(site: Site): Site {
  return JSON.parse(JSON.stringify(site)) as Site;
}

/** A number field's value, or NaN when empty or not a number. */
function fieldNumber(value: unknown): number {
  if (value === '' || value === null || value === undefined) return NaN;
  return typeof value === 'number' ? value : Number(value);
}

/** The record that save and test send: normalised port, connections, group and exclusions. */
export function siteForSave(edited: Site, excludeText: string): Site {
  const port = fieldNumber(edited.port);
  const conns = fieldNumber(edited.connections);
  const rounded = Number.isFinite(conns) && conns !== 0 ? Math.floor(conns + 0.5) : 4;
  return {
    ...plainCopy(edited),
    port: Number.isFinite(port) && port !== 0 ? port : 21,
    connections: Math.min(10, Math.max(1, rounded)),
    group: (edited.group ?? '').trim(),
    exclude: excludeText.split(/[,\s]+/).filter((p) => p !== ''),
  };
}

export const PORT_PROBLEM = 'Der Port muss eine ganze Zahl von 1 bis 65535 sein';

/**
 * The German text of what is wrong with the port about to be sent (`siteForSave`'s port),
 * or none: the connection test checks it before anything goes to the back end.
 */
export function portProblem(port: number): string | undefined {
  return Number.isInteger(port) && port >= 1 && port <= 65535 ? undefined : PORT_PROBLEM;
}

/** Every distinct non-empty group of the list, in German collation. */
export function groupSuggestions(sites: Site[]): string[] {
  const groups = new Set(sites.map((s) => s.group).filter((g) => g));
  return [...groups].sort(new Intl.Collator('de').compare);
}

const SOURCE_LABELS: Record<string, string> = {
  dreamweaver: 'Dreamweaver-Import',
  folder: 'Ordner-Import',
  export: 'Import',
};

/** The German label of a site's source (translated by the caller); other values as they are. */
export function sourceLabel(source: string): { text: string; translate: boolean } {
  const label = SOURCE_LABELS[source];
  return label ? { text: label, translate: true } : { text: source, translate: false };
}
