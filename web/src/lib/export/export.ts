// The pure rules of the export dialog: the groups of the site list, the hint that explains
// a disabled submit, and the default file name. The dialog holds the state.
import type { Site } from '$lib/types';

export interface ExportGroup {
  /** The group's name; "" for the sites without a group. */
  name: string;
  sites: Site[];
}

const collator = new Intl.Collator('de');

/** Every group of the list: named ones in German collation, the unnamed one last. */
export function exportGroups(sites: Site[]): ExportGroup[] {
  const byName = new Map<string, Site[]>();
  for (const site of sites) {
    const list = byName.get(site.group) ?? [];
    list.push(site);
    byName.set(site.group, list);
  }
  const names = [...byName.keys()].filter((n) => n !== '').sort(collator.compare);
  if (byName.has('')) names.push('');
  return names.map((name) => ({ name, sites: byName.get(name)! }));
}

/** The German source text of why the passwords cannot be used yet, or none. */
export function exportHint(password: string, repeated: string): string | undefined {
  if (password !== '' && password.length < 8) return 'Mindestens 8 Zeichen';
  if (repeated !== '' && repeated !== password) return 'Die Passwörter stimmen nicht überein';
  return undefined;
}

export function exportReady(chosen: number, password: string, repeated: string, busy: boolean) {
  return chosen > 0 && password.length >= 8 && repeated === password && !busy;
}

/** "{site or sites}-{UTC date}.twsites"; a single site's name loses the characters files refuse. */
export function defaultExportName(chosen: Pick<Site, 'name'>[], now: Date): string {
  const base = chosen.length === 1 ? chosen[0].name.replace(/[\\/:*?"<>|]+/g, '_') : 'sites';
  return `${base}-${now.toISOString().slice(0, 10)}.twsites`;
}
