// The pure rules of the logins view: label suggestions, the FTP row's host text, the address
// a login opens, and the record of a new login. The view holds the state.
import type { Login, Site } from '$lib/types';

/** The key under which the site's own FTP password is revealed. */
export const FTP_KEY = '__ftp';

/** Suggested labels (German source texts), offered in this order. */
export const loginPresets = [
  'Contao Backend',
  'WordPress Admin',
  'Plesk',
  'cPanel',
  'phpMyAdmin / Datenbank',
  'Hosting-Kundencenter',
  'E-Mail',
  'Google Analytics / Search Console',
  'Domain-Registrar',
] as const;

/** The host, with ":" and the port unless that is 0 or 21. */
export function ftpHostText(site: Pick<Site, 'host' | 'port'>): string {
  return site.port === 0 || site.port === 21 ? site.host : `${site.host}:${site.port}`;
}

/** The address handed to the browser: http(s) as written, anything else with https://. */
export function addressToOpen(url: string): string {
  return /^https?:\/\//i.test(url) ? url : `https://${url}`;
}

/** A login not yet saved: its address starts as the site's web address. */
export function newLogin(site: Pick<Site, 'webUrl'>): Login {
  return { id: '', label: '', url: site.webUrl, user: '', note: '', hasPassword: false };
}

/** The site list with `updated` in place of the site of the same id. */
export function replaceSite(sites: Site[], updated: Site): Site[] {
  return sites.map((s) => (s.id === updated.id ? updated : s));
}
