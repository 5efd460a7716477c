// The sidebar's grouping rules: which group names exist, which sites a search shows, and the
// blocks the list draws. Groups are only the `group` text of sites plus the stored empty ones.
import type { Site } from '$lib/types';

/** The reserved drop target of the "new group" row; no group name can be it. */
export const NEW_GROUP = '\u0000new';

export interface GroupEntry {
  name: string;
  sites: Site[];
}

const collator = new Intl.Collator('de');

export function groupNames(sites: Site[], emptyGroups: string[]): string[] {
  const names = new Set<string>();
  for (const s of sites) if (s.group) names.add(s.group);
  for (const g of emptyGroups) if (g) names.add(g);
  return [...names].sort(collator.compare);
}

export function shownSites(sites: Site[], search: string): Site[] {
  if (search === '') return sites;
  const needle = search.toLowerCase();
  return sites.filter(
    (s) => s.name.toLowerCase().includes(needle) || s.host.toLowerCase().includes(needle),
  );
}

/** One entry per group, then the sites without a group when they are shown or needed. */
export function groupEntries(
  sites: Site[],
  emptyGroups: string[],
  search: string,
  dragging: boolean,
): GroupEntry[] {
  const shown = shownSites(sites, search);
  const names = groupNames(sites, emptyGroups);
  const entries: GroupEntry[] = names.map((name) => ({
    name,
    sites: shown.filter((s) => s.group === name),
  }));
  const ungrouped = shown.filter((s) => !s.group);
  if (ungrouped.length > 0 || names.length === 0 || dragging) {
    entries.push({ name: '', sites: ungrouped });
  }
  return search === '' ? entries : entries.filter((e) => e.sites.length > 0);
}

/** The site's host line: host (or the placeholder) and the port unless it is 0 or 21. */
export function hostLine(site: Site, noHost: string): string {
  const host = site.host || noHost;
  return site.port && site.port !== 21 ? `${host}:${site.port}` : host;
}

export function loginIncomplete(site: Site): boolean {
  return site.user === '' || !site.hasPassword;
}

/** A fresh site as the new-site button creates it. */
export function newSite(name: string, group: string): Site {
  return {
    id: '',
    name,
    localPath: '',
    host: '',
    port: 21,
    user: '',
    remotePath: '',
    passive: true,
    exclude: [],
    webUrl: '',
    uploadOnSave: false,
    hasPassword: false,
    source: '',
    logins: [],
    connections: 4,
    group,
  };
}
